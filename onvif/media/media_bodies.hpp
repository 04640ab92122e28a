#pragma once
// The SOAP body shapes of the media requests, one function per shape of operations.def's Request
// column. Bodies are one string without white space and without namespace declarations (the
// envelope declares s, media and tt); token texts are escaped, names and fixed texts are not.
// Pure functions, any thread.
#include <optional>
#include <string>

namespace onvif::media::body {

// "<s:Body><media:Op/></s:Body>"
std::string NoArgs(const char* operation);
// One token element, always written (an empty token gives an element without content).
std::string Token(const char* operation, const char* name, const std::string& token);
// ConfigurationToken, then ProfileToken, each only when set.
std::string Options(const char* operation, const std::optional<std::string>& configurationToken,
                    const std::optional<std::string>& profileToken);
// ProfileToken, then ConfigurationToken.
std::string Binding(const char* operation, const std::string& profileToken, const std::string& configurationToken);
// Name, then Token when set.
std::string Create(const char* operation, const std::string& name, const std::optional<std::string>& token);
// The configuration element as written, then ForcePersistence true.
std::string Setter(const char* operation, const std::string& configurationXml);
// The stream setup element as written, then ProfileToken.
std::string Stream(const char* operation, const std::string& streamSetupXml, const std::string& profileToken);

}  // namespace onvif::media::body
