#pragma once
// Readers of the verified list replies: each turns a list of tables into the client's element structs,
// or into the failure Error (code 4) when an element lacks a field the client requires.
#include <vector>

#include "client/model/elements.hpp"
#include "client/model/error.hpp"
#include "client/model/verify_body.hpp"
#include "responses_generated.h"
#include "users_generated.h"

namespace tavorin::client {

template <class T>
using TableList = flatbuffers::Vector<flatbuffers::Offset<T>>;

Error ConvertFiles(const TableList<schema::File>& files, std::vector<File>& out);
Error ConvertReceivers(const TableList<schema::Receiver>& receivers, std::vector<Receiver>& out);
Error ConvertRecordings(const TableList<schema::Recording>& recordings, std::vector<Recording>& out);
// The same over a list whose elements are not verified yet: `verifier` checks each just before it is
// read. An element that fails verification ends the reading (Error(), and verifier.Verified() false);
// a missing required field is reported as above once the elements after it are verified too, so that
// a body that fails verification is always reported as such.
Error ConvertRecordings(const TableList<schema::Recording>& recordings, std::vector<Recording>& out,
                        BodyListVerifier& verifier);
// The three user lists of the server-state replies.
Error ConvertGroups(const TableList<schema::Group>& groups, std::vector<Group>& out);
Error ConvertONVIFUsers(const TableList<schema::OnvifUser>& users, std::vector<OnvifUser>& out);
Error ConvertUsers(const TableList<schema::User>& users, std::vector<User>& out);

}  // namespace tavorin::client
