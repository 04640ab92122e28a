// The real camprobe program against the fake camera on loopback: the command line and its exit
// codes, every command's output byte for byte, the start-up exchange and the clock offset, event
// following with its renewals, the proxies, and the schema validity of every request sent.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <pugixml.hpp>

#include "testing/camera_script.hpp"
#include "testing/fake_camera.hpp"
#include "testing/printed_bytes.hpp"
#include "testing/program_run.hpp"
#include "testing/proxy_launchers.hpp"
#include "testing/silent_peer.hpp"

namespace {

using namespace std::chrono_literals;
using testing_support::CameraReply;
using testing_support::CameraScript;
using testing_support::FakeCamera;
using testing_support::ProgramLimits;
using testing_support::ProgramRun;
namespace reply = testing_support::camera_reply;
namespace pt = boost::posix_time;

// The fake camera is created with these credentials and checks every token against them.
constexpr const char* kUser = "admin";
// The password holds "&" and "<", which XML gives special meaning, so a valid token shows the
// program derived it from the password exactly as typed.
constexpr const char* kPassword = "s3cret&<pass>";

// CAMPROBE_PATH becomes argv[0]. RunProgram starts the built program as a separate process within
// the given limits.
ProgramRun Camprobe(std::vector<std::string> args, const ProgramLimits& limits = {}) {
  args.insert(args.begin(), CAMPROBE_PATH);
  return testing_support::RunProgram(args, limits);
}

// The help text: the option library's layout of the declared options, then an empty line.
std::string HelpText() { return Camprobe({"--help"}).out; }

// Every run checked here must leave standard error empty; a wrong exit code is reported together
// with what was printed.
void ExpectRun(const ProgramRun& run, const std::string& out, int code) {
  EXPECT_EQ(run.out, out);
  EXPECT_EQ(run.exitCode, code) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(CamprobeEndToEnd, CommandLineFailuresEndBeforeAnyNetworkWork) {
  // The camera would answer; none of these runs may reach it. (The whole table of command-line
  // cases runs in-process in command_line_test.cpp.)
  FakeCamera camera;
  // Start returns an empty string on success and the reason otherwise.
  ASSERT_EQ(camera.Start(), "");
  const std::string address = "127.0.0.1:" + std::to_string(camera.Port());
  const std::string help = HelpText();
  EXPECT_EQ(help.rfind("Allowed options:\n", 0), 0u) << help;
  struct Case {
    std::vector<std::string> args;
    std::string out;
    int code;
  };
  // The first case shows that help ends the run before the proxy check and before any request,
  // even with a reachable address given.
  const Case cases[] = {
      {{"--help", "--address", address, "--GetProfiles", "--proxytype", "socks4"}, help, 0},
      {{"--GetProfiles"}, "the option '--address' is required but missing\n", 1},
      {{"--address", address, "--GetProfiles", "--proxyport", "ten"},
       "the argument ('ten') for option '--proxyport' is invalid\n",
       1},
      {{"--address", address, "--GetProfiles", "--proxytype", "socks4"}, "Invalid proxy type\n", 2},
      {{"--address", address, "--GetProfiles", "--proxytype", "socks5", "--proxyhostname", "127.0.0.1"},
       "Invalid proxy parameters\n",
       3},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    ExpectRun(Camprobe(c.args), c.out, c.code);
  }
  // This count over all five runs is the proof that none of them reached the network.
  EXPECT_EQ(camera.RequestCount(), 0u);
}

// A camera that answers like the sample camera and, with a user name, demands a valid WS-Security
// token on everything but GetSystemDateAndTime.
class CamprobeCamera : public ::testing::Test {
 protected:
  // Derived fixtures override CameraSetup to change these two values before SetUp reads them.
  struct Setup {
    std::chrono::milliseconds clockBehind{0};
    std::string username = kUser;
  };
  // Virtual because SetUp calls it, so each derived fixture's camera is configured from the start.
  virtual Setup CameraSetup() const { return {}; }

  // The script is made before the camera, and the camera is started before the script gets its
  // answers. The sample answers include the subscription URL, which needs the port that Start
  // assigns. Attach comes last, once every answer is in place.
  void SetUp() override {
    const Setup setup = CameraSetup();
    FakeCamera::Options options;
    options.username = kUser;
    options.password = kPassword;
    options.clockBehind = setup.clockBehind;
    script_ = std::make_unique<CameraScript>(setup.username);
    camera_ = std::make_unique<FakeCamera>(options);
    ASSERT_EQ(camera_->Start(), "");
    testing_support::AnswerAsSampleCamera(*script_, camera_->Url(kSubscriptionPath), setup.clockBehind, 300ms);
    script_->Attach(*camera_);
  }
  // camera_ is null only when SetUp stopped before it was created.
  void TearDown() override {
    if (camera_) camera_->Stop();
  }

  std::string Address() const { return "127.0.0.1:" + std::to_string(camera_->Port()); }
  // The address and credentials come first, so each case lists only its command and extra options.
  ProgramRun Run(std::vector<std::string> args, const ProgramLimits& limits = {}) {
    std::vector<std::string> all = {"--address", Address(), "--username", kUser, "--password", kPassword};
    all.insert(all.end(), args.begin(), args.end());
    return Camprobe(all, limits);
  }
  // The requests after the start-up exchange.
  std::vector<testing_support::CameraRequest> CommandRequests() const {
    // Requests returns a copy, so erasing from it leaves the camera's record as it is.
    auto requests = camera_->Requests();
    if (!requests.empty()) requests.erase(requests.begin());
    return requests;
  }
  CameraScript& script() { return *script_; }

  static constexpr const char* kSubscriptionPath = "/onvif/Subscription?Idx=17";
  std::unique_ptr<CameraScript> script_;  // outlives the camera, which calls it
  std::unique_ptr<FakeCamera> camera_;
};

// Every case runs a separate process against the same camera, so the requests of one case are
// those recorded from `before` on.
TEST_F(CamprobeCamera, DeviceAndMediaCommands) {
  const std::string help = HelpText();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, CameraReply>> replies;  // one-time answers before the sample ones
    std::string out;
    int code;
    std::vector<std::string> operations;  // after GetSystemDateAndTime
  };
  const std::string timeout = "Timeout was reached\n";
  // In "first command wins", GetProfiles comes first on the command line, yet GetNetworkInterfaces
  // is the one sent. An empty token prints the help text with 13 or 15 and sends nothing after the
  // start-up request. Dates are printed with no zero padding: 07:03:09 on the 5th becomes "5
  // 7:3:9".
  const Case cases[] = {
      {"interfaces", {"--GetNetworkInterfaces"}, {}, "eth0\n", 0, {"GetNetworkInterfaces"}},
      {"interfaces without token",
       {"--GetNetworkInterfaces"},
       {{"GetNetworkInterfaces", FakeCamera::Soap(reply::NetworkInterfaces({"", "eth1", ""}))}},
       "eth1\n",
       0,
       {"GetNetworkInterfaces"}},
      {"interfaces refused",
       {"--GetNetworkInterfaces"},
       {{"GetNetworkInterfaces", FakeCamera::Fault12("The requested operation is not permitted")}},
       "The requested operation is not permitted\n",
       10,
       {"GetNetworkInterfaces"}},
      {"profiles", {"--GetProfiles"}, {}, "Profile_1\nProfile_2\n", 0, {"GetProfiles"}},
      {"no profiles",
       {"--GetProfiles"},
       {{"GetProfiles", FakeCamera::Soap(reply::Profiles({}))}},
       "",
       0,
       {"GetProfiles"}},
      {"profiles with a gap",
       {"--GetProfiles"},
       {{"GetProfiles", FakeCamera::Soap(reply::Profiles({"b", "", "a"}))}},
       "b\na\n",
       0,
       {"GetProfiles"}},
      {"profiles HTTP error",
       {"--GetProfiles"},
       {{"GetProfiles", FakeCamera::HttpError(503, "")}},
       "HTTP error 503\n",
       11,
       {"GetProfiles"}},
      {"first command wins", {"--GetProfiles", "--GetNetworkInterfaces"}, {}, "eth0\n", 0, {"GetNetworkInterfaces"}},
      {"video sources", {"--GetVideoSources"}, {}, "VideoSource_1\n", 0, {"GetVideoSources"}},
      {"video sources without response element",
       {"--GetVideoSources"},
       {{"GetVideoSources", FakeCamera::Soap("<tds:Unexpected/>")}},
       "/Envelope/Body/GetVideoSourcesResponse element not found\n",
       12,
       {"GetVideoSources"}},
      {"configuration",
       {"--GetVideoSourceConfiguration", "VideoSourceConfig_1"},
       {},
       "Token: VideoSourceConfig_1\nName: Main camera\nUseCount: 2\nSourceToken: VideoSource_1\nBounds\n  x: 0\n"
       "  y: 0\n  width: 1920\n  height: 1080\nRotate:\n  Mode: OFF\n",
       0,
       {"GetVideoSourceConfiguration"}},
      {"configuration with some fields",
       {"--GetVideoSourceConfiguration", "c"},
       {{"GetVideoSourceConfiguration",
         FakeCamera::Soap(reply::VideoSourceConfiguration(
             "<trt:Configuration><tt:Name>n &amp; m</tt:Name><tt:UseCount>0</tt:UseCount>"
             "<tt:Bounds x=\"-1\" y=\"2\" width=\"3\"/></trt:Configuration>"))}},
       "Name: n & m\nUseCount: 0\nBounds\n  x: -1\n  y: 2\n  width: 3\n",
       0,
       {"GetVideoSourceConfiguration"}},
      {"configuration rotated by degree",
       {"--GetVideoSourceConfiguration", "c"},
       {{"GetVideoSourceConfiguration",
         FakeCamera::Soap(reply::VideoSourceConfiguration(
             "<trt:Configuration token=\"c\"><tt:Extension><tt:Rotate><tt:Degree>180</tt:Degree></tt:Rotate>"
             "</tt:Extension></trt:Configuration>"))}},
       "Token: c\nRotate:\n  Degree: 180\n",
       0,
       {"GetVideoSourceConfiguration"}},
      {"no configuration",
       {"--GetVideoSourceConfiguration", "c"},
       {{"GetVideoSourceConfiguration", FakeCamera::Soap(reply::VideoSourceConfiguration(""))}},
       "",
       0,
       {"GetVideoSourceConfiguration"}},
      {"unknown configuration",
       {"--GetVideoSourceConfiguration", "nope"},
       {},
       "No such configuration\n",
       14,
       {"GetVideoSourceConfiguration"}},
      {"configuration empty token", {"--GetVideoSourceConfiguration", ""}, {}, help, 13, {}},
      {"set interfaces", {"--SetNetworkInterfaces", "eth0"}, {}, "", 0, {"SetNetworkInterfaces"}},
      {"set interfaces refused",
       {"--SetNetworkInterfaces", "eth0", "--ipv4dhcpenabled", "on"},
       {{"SetNetworkInterfaces", FakeCamera::Fault12("Invalid interface token")}},
       "Invalid interface token\n",
       16,
       {"SetNetworkInterfaces"}},
      {"set interfaces empty token", {"--SetNetworkInterfaces", ""}, {}, help, 15, {}},
      {"reboot", {"--SystemReboot"}, {}, "Rebooting in 30 seconds\n", 0, {"SystemReboot"}},
      {"reboot without message",
       {"--SystemReboot"},
       {{"SystemReboot", FakeCamera::Soap(reply::SystemReboot("-"))}},
       "\n",
       0,
       {"SystemReboot"}},
      {"reboot refused",
       {"--SystemReboot"},
       {{"SystemReboot", FakeCamera::Fault12("Not now")}},
       "Failed to SystemReboot\n",
       22,
       {"SystemReboot"}},
      {"reboot without response element",
       {"--SystemReboot"},
       {{"SystemReboot", FakeCamera::Soap("")}},
       "Failed to SystemReboot\n",
       22,
       {"SystemReboot"}},
      {"clock",
       {"--GetSystemDateAndTime"},
       {{"GetSystemDateAndTime",
         FakeCamera::Soap(reply::SystemDateAndTime(reply::UtcDateTime(pt::time_from_string("2023-12-31 23:59:59"))))}},
       "2023/Dec/31 23:59:59\n",
       0,
       {}},
      {"clock without zeros",
       {"--GetSystemDateAndTime"},
       {{"GetSystemDateAndTime",
         FakeCamera::Soap(reply::SystemDateAndTime(reply::UtcDateTime(pt::time_from_string("2024-03-05 07:03:09"))))}},
       "2024/Mar/5 7:3:9\n",
       0,
       {}},
      {"no command", {}, {}, "Invalid command\n", 23, {}},
  };
  // Then queues one-time answers, which must be in place before the run starts so that the run's
  // first matching request takes them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = camera_->RequestCount();
    for (const auto& [operation, answer] : c.replies) script().Then(operation, answer);
    ExpectRun(Run(c.args), c.out, c.code);
    const auto requests = camera_->Requests();
    std::vector<std::string> operations;
    // Index `before` holds this run's start-up request, so the command's own requests start one
    // after it, and each must carry a valid token.
    for (std::size_t i = before + 1; i < requests.size(); ++i) {
      operations.push_back(testing_support::BodyOperation(requests[i]));
      EXPECT_EQ(requests[i].wsse, testing_support::WsseCheck::kValid) << requests[i].wsseDetail;
    }
    EXPECT_EQ(operations, c.operations);
    // Every run, even one that sends no command request, begins with an unauthenticated
    // GetSystemDateAndTime.
    ASSERT_GT(requests.size(), before);
    EXPECT_EQ(testing_support::BodyOperation(requests[before]), "GetSystemDateAndTime");
    EXPECT_EQ(requests[before].wsse, testing_support::WsseCheck::kAbsent);
  }
}

TEST_F(CamprobeCamera, StartUpFailures) {
  // Wraps bare date-and-time elements in a complete SystemDateAndTime reply.
  const auto utc = [](const std::string& fields) { return FakeCamera::Soap(reply::SystemDateAndTime(fields)); };
  struct Case {
    const char* name;
    CameraReply answer;
    std::string out;
    int code;
  };
  // Failed replies end with 8 and print the reply's message. A reply with no SystemDateAndTime has
  // an empty message, so Run prints just a line feed. A UTC time that is missing, has no seconds
  // or names 31 February ends with 9.
  const Case cases[] = {
      {"fault", FakeCamera::Fault12("Service unavailable"), "Service unavailable\n", 8},
      {"SOAP 1.1 fault", FakeCamera::Fault11("Busy"), "Busy\n", 8},
      {"HTTP error with body", FakeCamera::HttpError(404, "gone"), "HTTP error 404:\ngone\n", 8},
      {"no SystemDateAndTime", FakeCamera::Soap("<tds:GetSystemDateAndTimeResponse/>"), "\n", 8},
      {"local time only",
       utc("<tt:LocalDateTime><tt:Time><tt:Hour>1</tt:Hour><tt:Minute>2</tt:Minute><tt:Second>3</tt:Second></tt:Time>"
           "<tt:Date><tt:Year>2024</tt:Year><tt:Month>1</tt:Month><tt:Day>2</tt:Day></tt:Date></tt:LocalDateTime>"),
       "GetSystemDateAndTime::UtcDateTime not initialised\n", 9},
      {"no seconds",
       utc("<tt:UTCDateTime><tt:Time><tt:Hour>1</tt:Hour><tt:Minute>2</tt:Minute></tt:Time><tt:Date><tt:Year>2024"
           "</tt:Year><tt:Month>1</tt:Month><tt:Day>2</tt:Day></tt:Date></tt:UTCDateTime>"),
       "GetSystemDateAndTime::UtcDateTime not initialised\n", 9},
      {"31 February",
       utc("<tt:UTCDateTime><tt:Time><tt:Hour>1</tt:Hour><tt:Minute>2</tt:Minute><tt:Second>3</tt:Second></tt:Time>"
           "<tt:Date><tt:Year>2024</tt:Year><tt:Month>2</tt:Month><tt:Day>31</tt:Day></tt:Date></tt:UTCDateTime>"),
       "GetSystemDateAndTime::UtcDateTime not initialised\n", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    script().Then("GetSystemDateAndTime", c.answer);
    // The command is looked at only after the start-up.
    ExpectRun(Run({"--GetProfiles"}), c.out, c.code);
  }
  // Across all seven failed start-ups, the command's request is never sent.
  EXPECT_EQ(script().Count("GetProfiles"), 0);
}

// Nothing listens on a free loopback port, so the connection itself fails at the start-up request,
// which ends with 8.
TEST(CamprobeStartUp, UnreachableCamera) {
  const std::uint16_t port = testing_support::FreeLoopbackPort();
  ExpectRun(Camprobe({"--address", "127.0.0.1:" + std::to_string(port), "--GetProfiles"}),
            "Couldn't connect to server\n", 8);
}

// While the program waits on its camera or proxy, the process list shows every argument but the
// passwords' values, in each spelling the option parser takes.
TEST(CamprobeStartUp, PasswordsLeaveTheProcessList) {
  // In the direct run the peer stands in the camera's place. In the proxied run it is the HTTP
  // proxy, and the camera address is handed only to that proxy.
  testing_support::SilentPeer peer;
  const std::string port = std::to_string(peer.Port());
  const std::vector<std::string> direct = {CAMPROBE_PATH,       "--GetProfiles", "--address",
                                           "127.0.0.1:" + port, "--username",    "u"};
  const std::vector<std::string> proxied = {
      CAMPROBE_PATH,     "--GetProfiles", "--address",   "192.0.2.20", "--proxytype",     "HTTP",
      "--proxyhostname", "127.0.0.1",     "--proxyport", port,         "--proxyusername", "u"};
  testing_support::ExpectPasswordsHidden(peer, direct, proxied);
}

TEST_F(CamprobeCamera, ATimedOutRequestEndsWithTheClientsText) {
  // The camera never answers GetProfiles, so the client's own timeout ends the request. Its text
  // is printed with GetProfiles' code, 11.
  script().Then("GetProfiles", FakeCamera::Silence());
  const auto started = std::chrono::steady_clock::now();
  ExpectRun(Run({"--GetProfiles"}), "Timeout was reached\n", 11);
  // The run takes at least 7 seconds, so the failure comes from the waiting time running out and
  // not from a refused connection.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 7s);
}

class CamprobeCameraBehind : public CamprobeCamera {
 protected:
  // The camera's clock is 90 seconds behind, which places the program's local clock outside the
  // camera's 30-second window.
  Setup CameraSetup() const override { return {90s, kUser}; }
};

TEST_F(CamprobeCameraBehind, EveryCreatedTimeFollowsTheCameraClock) {
  // The camera checks every Created time against its own clock, 90 s behind, within 30 s.
  ExpectRun(Run({"--GetProfiles"}), "Profile_1\nProfile_2\n", 0);
  ExpectRun(Run({"--SystemReboot"}), "Rebooting in 30 seconds\n", 0);
  // Two runs record four requests. Dropping the first leaves GetProfiles, the second run's
  // GetSystemDateAndTime, and SystemReboot.
  const auto requests = CommandRequests();
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& request : requests) {
    // The second run's start-up request carries no token by design, so only the two command
    // requests are checked.
    if (testing_support::BodyOperation(request) == "GetSystemDateAndTime") continue;
    EXPECT_EQ(request.wsse, testing_support::WsseCheck::kValid) << request.wsseDetail;
  }
}

class CamprobeOpenCamera : public CamprobeCamera {
 protected:
  // The script gets an empty user name, while the camera keeps its credentials.
  Setup CameraSetup() const override { return {0ms, ""}; }
};

TEST_F(CamprobeOpenCamera, RequestsWithoutUserNameCarryNoToken) {
  // Run is not used, because it would add --username and --password.
  ExpectRun(Camprobe({"--address", Address(), "--GetNetworkInterfaces"}), "eth0\n", 0);
  ASSERT_EQ(CommandRequests().size(), 1u);
  EXPECT_EQ(CommandRequests()[0].wsse, testing_support::WsseCheck::kAbsent);
}

TEST_F(CamprobeCamera, SetNetworkInterfacesSendsTheDhcpChoice) {
  struct Case {
    std::vector<std::string> args;
    std::string ipv4;  // the IPv4 element as sent, namespace prefixes removed
  };
  // Without --ipv4dhcpenabled the IPv4 element is sent empty, in either of its two spellings. An
  // option may come before the command and still apply, and "yes" is sent as true.
  const Case cases[] = {
      {{"--SetNetworkInterfaces", "eth0"}, "<IPv4></IPv4>|<IPv4/>"},
      {{"--SetNetworkInterfaces", "eth0", "--ipv4dhcpenabled", "false"}, "<IPv4><DHCP>false</DHCP></IPv4>"},
      {{"--ipv4dhcpenabled", "yes", "--SetNetworkInterfaces", "eth0"}, "<IPv4><DHCP>true</DHCP></IPv4>"},
  };
  for (const auto& c : cases) {
    ExpectRun(Run(c.args), "", 0);
    const std::string body = camera_->Requests().back().body;
    // Drops the namespace prefix from every opening and closing tag, so "<tt:DHCP>" and
    // "</tt:DHCP>" become "<DHCP>" and "</DHCP>" whatever prefixes the program chose.
    const std::string bare = std::regex_replace(body, std::regex("<(/?)[A-Za-z0-9]+:"), "<$1");
    // The case text is a regular expression, so the "|" in the first case accepts either form of
    // the empty element.
    EXPECT_TRUE(std::regex_search(bare, std::regex(c.ipv4))) << body;
    EXPECT_NE(bare.find("<InterfaceToken>eth0</InterfaceToken>"), std::string::npos) << body;
  }
}

// Standard output on a full disk, or a pipe whose reader has gone: the program is not killed by SIGPIPE,
// and output that cannot be written ends the run with 24 and one line on standard error. A failure line
// that standard output does not take goes there instead, with its own code.
TEST_F(CamprobeCamera, OutputThatCannotBeWrittenEndsTheRun) {
  // Far more than a pipe holds (200 KB), so that writing goes on after the reader has gone.
  std::vector<std::string> sources;
  for (int i = 0; i < 5000; ++i) sources.push_back("VideoSource_" + std::to_string(i) + "_" + std::string(30, 'x'));
  // On sets a standing answer, used for every later GetVideoSources request, unlike the one-time
  // answers of Then.
  script().On("GetVideoSources", FakeCamera::Soap(reply::VideoSources(sources)));
  const std::string help = HelpText();
  using Output = ProgramLimits::Output;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Output output;
    std::string err;
    int code;
  };
  const std::string failed = "Failed to write the output\n";
  // A failure line that standard output cannot take goes to standard error and keeps its own code:
  // 2 for the proxy type, 15 with the help text for an empty token. Only output that is part of a
  // command's result ends the run with 24.
  const Case cases[] = {
      {"profiles to a full disk", {"--GetProfiles"}, Output::kFullDisk, failed, 24},
      {"help to a full disk", {"--help"}, Output::kFullDisk, failed, 24},
      {"listing into a closed pipe", {"--GetVideoSources"}, Output::kHead, failed, 24},
      {"a failure line to a full disk",
       {"--GetProfiles", "--proxytype", "socks4"},
       Output::kFullDisk,
       "Invalid proxy type\n",
       2},
      {"the options of an empty token to a full disk", {"--SetNetworkInterfaces", ""}, Output::kFullDisk, help, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramLimits limits;
    limits.output = c.output;
    const ProgramRun run = Run(c.args, limits);
    EXPECT_EQ(run.exitCode, c.code) << run.err;
    EXPECT_EQ(run.err, c.err);
    // The reader of a closed pipe took only the start of the output, so what was captured must
    // begin with the first source's name.
    if (c.output == Output::kHead) {
      EXPECT_EQ(run.out.rfind("VideoSource_0_", 0), 0u) << run.out;
    }
  }
}

// PullMessages never ends by itself: the tests stop it once they have seen enough.
class CamprobeEvents : public CamprobeCamera {
 protected:
  // The 30-second limit bounds every run. The predicate sees standard output so far, and
  // run.stopped tells whether it was the predicate that ended the run.
  static ProgramLimits StopWhen(std::function<bool(const std::string&)> enough) {
    ProgramLimits limits;
    limits.limit = 30s;
    limits.stopWhen = std::move(enough);
    return limits;
  }
  // Times are built from a second-resolution clock, so a granted lifetime is exact in whole
  // seconds.
  static CameraReply Subscription(const std::string& current, const std::string& termination,
                                  const std::string& address) {
    return FakeCamera::Soap(reply::Subscription(address, current, termination));
  }
  // With a lifetime of N seconds, the program renews 0.9 × N seconds after the reply arrives: 60
  // gives 54 s.
  CameraReply SubscriptionFor(int seconds) const {
    const auto now = pt::second_clock::universal_time();
    return Subscription(reply::XsDateTime(now), reply::XsDateTime(now + pt::seconds(seconds)),
                        camera_->Url(kSubscriptionPath));
  }
  static CameraReply RenewFor(int seconds) {
    const auto now = pt::second_clock::universal_time();
    return FakeCamera::Soap(reply::Renew(reply::XsDateTime(now), reply::XsDateTime(now + pt::seconds(seconds))));
  }
  // Both the current and the termination time of the pull reply are set to now.
  static CameraReply Pulled(const std::vector<std::string>& messages) {
    const auto now = reply::XsDateTime(pt::second_clock::universal_time());
    return FakeCamera::Soap(reply::PullMessages(now, now, messages));
  }
  // Follows the camera until it has printed `bytes` bytes: the first pull gets `first`, every later one
  // an empty reply after 200 ms.
  ProgramRun PrintedAfter(const CameraReply& first, std::size_t bytes) {
    // The one-time answer is used by the first pull. The standing answer covers every later pull,
    // so the loop keeps pulling until the predicate sees enough bytes.
    script().Then("PullMessages", first);
    script().On("PullMessages", [](const testing_support::CameraRequest&) {
      std::this_thread::sleep_for(200ms);
      return Pulled({});
    });
    return Run({"--PullMessages"}, StopWhen([bytes](const std::string& out) { return out.size() >= bytes; }));
  }
};

TEST_F(CamprobeEvents, FollowingEndsWhenItsReaderGoes) {
  // The reader closes after the first event line: the next one cannot be written.
  ProgramLimits limits = StopWhen({});
  limits.output = ProgramLimits::Output::kHead;
  // The reader takes 10 bytes and then closes, well inside the first event line.
  limits.headBytes = 10;
  const ProgramRun run = Run({"--PullMessages"}, limits);
  // Not stopped: the program ended by itself, with 24, once its next write failed.
  EXPECT_FALSE(run.stopped);
  EXPECT_EQ(run.exitCode, 24);
  EXPECT_EQ(run.err, "Failed to write the output\n");
  EXPECT_EQ(run.out.rfind("<wsnt:NotificationMessage", 0), 0u) << run.out;
}

TEST_F(CamprobeEvents, MessagesInReplyOrderPassingOverTimeouts) {
  const std::string first = reply::MotionMessage("2024-01-02T03:04:05Z", true);
  const std::string second = reply::MotionMessage("2024-01-02T03:04:06Z", false);
  // Both fault texts contain "imeout", the substring the pull loop looks for, so "Timeout" and
  // "timeout" are both passed over and the next pull is sent.
  script().Then("PullMessages", FakeCamera::Fault12("Timeout occurred"));
  script().Then("PullMessages", Pulled({}));
  script().Then("PullMessages", Pulled({first, second, first}));
  script().Then("PullMessages", FakeCamera::Fault12("Pull timeout"));
  script().Then("PullMessages", Pulled({second}));
  script().On("PullMessages", [](const testing_support::CameraRequest&) {
    std::this_thread::sleep_for(200ms);
    return Pulled({});
  });
  const auto line = [](std::string message) {
    // As received, attributes included, never self-closed, and with the declarations of the prefixes
    // that the reply's ancestors bound, once on the outermost element, so that each line is
    // namespace-well-formed on its own.
    message = std::regex_replace(message, std::regex("<([A-Za-z0-9:_.-]+)([^<>]*)/>"), "<$1$2></$1>");
    // The pattern matches only an opening tag with no attributes, where the two namespace
    // declarations are added.
    message = std::regex_replace(message, std::regex("^<wsnt:NotificationMessage>"),
                                 "<wsnt:NotificationMessage xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\" "
                                 "xmlns:tt=\"http://www.onvif.org/ver10/schema\">");
    return message + "\n";
  };
  // Four lines: the empty reply and the two timeouts print nothing.
  const std::string expected = line(first) + line(second) + line(first) + line(second);
  const ProgramRun run = Run({"--PullMessages"}, StopWhen([&](const std::string& out) {
                               // At least seven pulls: the five queued answers and at least two of
                               // the standing ones, so the follower has gone on past the last
                               // message.
                               return out.size() >= expected.size() && script().Count("PullMessages") >= 7;
                             }));
  EXPECT_TRUE(run.stopped) << run.out << run.err;
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.err, "");

  // Every pull goes to the subscription's address with its reference parameter in the header.
  int pulls = 0;
  for (const auto& request : CommandRequests()) {
    const std::string operation = testing_support::BodyOperation(request);
    if (operation != "PullMessages") continue;
    ++pulls;
    EXPECT_EQ(request.target, kSubscriptionPath);
    EXPECT_NE(request.body.find(">17</dom0:SubscriptionId>"), std::string::npos) << request.body;
    // PT5S and 100 are the timeout and the message limit that every pull asks for.
    EXPECT_NE(request.body.find("PT5S"), std::string::npos) << request.body;
    EXPECT_NE(request.body.find(">100<"), std::string::npos) << request.body;
    EXPECT_EQ(request.wsse, testing_support::WsseCheck::kValid);
  }
  // The camera lists a request once it has answered it; the last pull may still be waiting.
  EXPECT_GE(pulls, 6);
  // Timeouts and empty replies never lead to a second subscription.
  EXPECT_EQ(script().Count("CreatePullPointSubscription"), 1);
}

// Each notification is printed as a line of its own that declares again the namespaces it inherits,
// at most one declaration per prefix it uses, so that what a reply makes camprobe print stays within
// kPrintedBytesPerReplyByte times its bytes (testing/printed_bytes.hpp). A name one character longer
// than the core accepts refuses the reply.
TEST_F(CamprobeEvents, PrintedLinesStayWithinAFixedMultipleOfTheReply) {
  // Matches the limit named in the refusal text further down: a 256-character namespace name
  // passes, 257 is refused.
  constexpr std::size_t kLimit = 256;
  // Pads "urn:<index>:" with 'n' up to the given length, so every name has the same length
  // whatever its index.
  const auto name = [](int index, std::size_t length) {
    std::string text = "urn:" + std::to_string(index) + ":";
    text.resize(length, 'n');
    return text;
  };
  // 100 messages, each naming an element in each of 16 namespaces declared above them.
  const auto reply = [&](std::size_t longest) {
    std::string declarations;
    std::string elements;
    for (int i = 0; i < 16; ++i) {
      declarations += " xmlns:n" + std::to_string(i) + "=\"" + name(i, i == 15 ? longest : kLimit) + "\"";
      elements += "<n" + std::to_string(i) + ":m/>";
    }
    const std::vector<std::string> messages(100,
                                            "<wsnt:NotificationMessage>" + elements + "</wsnt:NotificationMessage>");
    CameraReply pulled = Pulled(messages);
    const std::string open = "<tev:PullMessagesResponse";
    // The declarations go on the response element, so the messages inherit every prefix instead of
    // declaring it.
    pulled.body.insert(pulled.body.find(open) + open.size(), declarations);
    return pulled;
  };
  // Each printed line declares wsnt and all 16 prefixes once, about 4.3 KB of declarations per
  // line. The reply carries them once for all 100 messages.
  std::string line = "<wsnt:NotificationMessage xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\"";
  for (int i = 0; i < 16; ++i) line += " xmlns:n" + std::to_string(i) + "=\"" + name(i, kLimit) + "\"";
  line += ">";
  for (int i = 0; i < 16; ++i) line += "<n" + std::to_string(i) + ":m></n" + std::to_string(i) + ":m>";
  line += "</wsnt:NotificationMessage>\n";
  std::string expected;
  for (int i = 0; i < 100; ++i) expected += line;

  const CameraReply at_limit = reply(kLimit);
  const ProgramRun run = PrintedAfter(at_limit, expected.size());
  EXPECT_TRUE(run.stopped) << run.err;
  EXPECT_EQ(run.out, expected);
  // This is the bound that keeps those 100 copies of inherited declarations within a fixed
  // multiple of the reply.
  EXPECT_LE(run.out.size(), testing_support::kPrintedBytesPerReplyByte * at_limit.body.size());

  // One character past the limit: the pull fails, and the program ends with the pull failure code,
  // 19.
  script().Then("PullMessages", reply(kLimit + 1));
  ProgramLimits limits;
  limits.limit = 30s;
  ExpectRun(Run({"--PullMessages"}, limits), "Reply holds a namespace name longer than 256 characters\n", 19);
}

// Line feeds, carriage returns and tabs in a notification's attribute values and texts are printed as
// character references: each notification stays on its one line, and the line reads back to the
// values the camera sent. The reference parameter that every pull echoes keeps them too.
TEST_F(CamprobeEvents, LineBreaksAndTabsKeepEachNotificationOnOneLine) {
  struct Case {
    const char* sent_note;  // in the reply
    const char* sent_text;
    const char* printed_note;  // on the line
    const char* printed_text;
    const char* note;  // what the reply and the line read as
    const char* text;
  };
  // In the reply, hexadecimal and decimal references both appear; the line always uses the decimal
  // form. A raw tab in an attribute is read as a space, because an XML parser normalises
  // whitespace in attribute values. A raw CR LF or CR in a text becomes LF, because of XML's
  // line-end handling.
  const Case cases[] = {
      {"a&#10;b", "c&#10;d", "a&#10;b", "c&#10;d", "a\nb", "c\nd"},
      {"a&#13;b", "c&#13;d", "a&#13;b", "c&#13;d", "a\rb", "c\rd"},
      {"a&#9;b", "c&#9;d", "a&#9;b", "c&#9;d", "a\tb", "c\td"},
      {"&#xA;&#xD;&#x9;", "&#xA;&#xD;&#x9;", "&#10;&#13;&#9;", "&#10;&#13;&#9;", "\n\r\t", "\n\r\t"},
      // Raw in the reply: read as a blank in an attribute; in a text, a line end is a line feed.
      {"a\tb", "c\td\r\ne\rf\n", "a b", "c&#9;d&#10;e&#10;f&#10;", "a b", "c\td\ne\nf\n"},
  };
  std::vector<std::string> messages;
  std::string expected;
  for (const auto& c : cases) {
    messages.push_back(std::string("<wsnt:NotificationMessage><wsnt:Message><tt:Message Note=\"") + c.sent_note +
                       "\">" + c.sent_text + "</tt:Message></wsnt:Message></wsnt:NotificationMessage>");
    expected += std::string(
                    "<wsnt:NotificationMessage xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\" "
                    "xmlns:tt=\"http://www.onvif.org/ver10/schema\"><wsnt:Message><tt:Message Note=\"") +
                c.printed_note + "\">" + c.printed_text + "</tt:Message></wsnt:Message></wsnt:NotificationMessage>\n";
  }
  CameraReply subscription = SubscriptionFor(60);
  const std::string parameter = reply::kReferenceParameter;
  // Replaces the sample reference parameter with one whose attribute and text hold a tab, line
  // feed and carriage return as references. Every pull must send it back with the same values.
  subscription.body.replace(subscription.body.find(parameter), parameter.size(),
                            "<dom0:SubscriptionId xmlns:dom0=\"urn:fakecam\" k=\"1&#9;2&#10;3&#13;4\">17&#10;"
                            "</dom0:SubscriptionId>");
  script().Then("CreatePullPointSubscription", subscription);
  const ProgramRun run = PrintedAfter(Pulled(messages), expected.size());
  EXPECT_TRUE(run.stopped) << run.err;
  EXPECT_EQ(run.out, expected);

  // Each printed line must parse on its own, and its attribute and text must read back to the
  // values the reply carried.
  std::istringstream lines(run.out);
  std::string line;
  for (const auto& c : cases) {
    ASSERT_TRUE(std::getline(lines, line));
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(line.c_str())) << line;
    // pugixml matches the qualified names as written, so the lines must keep the prefixes wsnt and
    // tt.
    const pugi::xml_node message = document.document_element().child("wsnt:Message").child("tt:Message");
    EXPECT_STREQ(message.attribute("Note").value(), c.note) << line;
    EXPECT_STREQ(message.text().get(), c.text) << line;
  }

  int pulls = 0;
  for (const auto& request : CommandRequests()) {
    if (testing_support::BodyOperation(request) != "PullMessages") continue;
    ++pulls;
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(request.body.c_str())) << request.body;
    // The echoed parameter must sit directly under the SOAP header, with its prefix as the camera
    // sent it.
    const pugi::xml_node echoed = document.document_element().child("s:Header").child("dom0:SubscriptionId");
    EXPECT_STREQ(echoed.attribute("k").value(), "1\t2\n3\r4") << request.body;
    EXPECT_STREQ(echoed.text().get(), "17\n") << request.body;
  }
  EXPECT_GE(pulls, 1);
}

TEST_F(CamprobeEvents, RenewsAtNineTenthsOfTheGrantedLifetime) {
  // Worked example: a 2-second lifetime puts the first Renew 1.8 s after the reply. That Renew
  // grants 1 s, so the next one comes 0.9 s later. Later Renews grant 3 s.
  script().Then("CreatePullPointSubscription", SubscriptionFor(2));
  script().Then("Renew", RenewFor(1));
  script().On("Renew", RenewFor(3));
  const ProgramRun run =
      Run({"--PullMessages"}, StopWhen([&](const std::string&) { return script().Count("Renew") >= 2; }));
  EXPECT_TRUE(run.stopped) << run.out << run.err;
  const auto subscribed = script().Arrivals("CreatePullPointSubscription").at(0);
  const auto renewals = script().Arrivals("Renew");
  ASSERT_GE(renewals.size(), 2u);
  // The deadline is set when the reply arrives, so a renewal never comes early; the loop's 100 ms turn
  // and a busy machine may make it late.
  EXPECT_GE(renewals[0] - subscribed, 1800ms);
  EXPECT_LT(renewals[0] - subscribed, 3000ms);
  EXPECT_GE(renewals[1] - renewals[0], 900ms);
  EXPECT_LT(renewals[1] - renewals[0], 2100ms);
  for (const auto& request : CommandRequests()) {
    if (testing_support::BodyOperation(request) != "Renew") continue;
    EXPECT_EQ(request.target, kSubscriptionPath);
    // Each Renew asks for a termination of PT10S, the same request every time, whatever the camera
    // granted before.
    EXPECT_NE(request.body.find("PT10S"), std::string::npos) << request.body;
  }
}

TEST_F(CamprobeEvents, ALifetimeOfZeroRenewsAtOnceAgain) {
  const auto now = reply::XsDateTime(pt::second_clock::universal_time());
  // Equal current and termination times give a lifetime of 0. The deadline is then the moment the
  // reply arrives, so a Renew goes out on every turn of the loop.
  script().Then("CreatePullPointSubscription", Subscription(now, now, camera_->Url(kSubscriptionPath)));
  script().On("Renew", FakeCamera::Soap(reply::Renew(now, now)));
  const ProgramRun run =
      Run({"--PullMessages"}, StopWhen([&](const std::string&) { return script().Count("Renew") >= 4; }));
  EXPECT_TRUE(run.stopped) << run.out << run.err;
  // Renewing again and again never creates a second subscription.
  EXPECT_EQ(script().Count("CreatePullPointSubscription"), 1);
}

TEST_F(CamprobeEvents, AFarTerminationTimeNeverRenews) {
  // The lifetime is about 8,000 years, more than the monotonic clock can count from now, so
  // RenewalDeadline gives its last point.
  script().Then("CreatePullPointSubscription",
                Subscription("2024-01-01T00:00:00Z", "9999-12-31T23:59:59Z", camera_->Url(kSubscriptionPath)));
  script().On("PullMessages", Pulled({}));
  const ProgramRun run =
      Run({"--PullMessages"}, StopWhen([&](const std::string&) { return script().Count("PullMessages") >= 3; }));
  EXPECT_TRUE(run.stopped) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(script().Count("Renew"), 0);
}

TEST_F(CamprobeEvents, Failures) {
  const auto now = reply::XsDateTime(pt::second_clock::universal_time());
  const std::string address = camera_->Url(kSubscriptionPath);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, CameraReply>> replies;
    std::string out;
    int code;
  };
  // Codes 17 to 21 follow the steps in order: subscription, its times, pull, renew, renew times.
  // The renew cases grant a lifetime of 0 so that Renew is sent at once. Renew times that are
  // missing or not date-times both print the fixed text of code 21, because the program exits with
  // no text of its own.
  const Case cases[] = {
      {"subscription refused",
       {{"CreatePullPointSubscription", FakeCamera::Fault12("Too many subscriptions")}},
       "Too many subscriptions\n",
       17},
      {"no termination time",
       {{"CreatePullPointSubscription", Subscription(now, "", address)}},
       "CreatePullPointSubscription times not initialised\n",
       18},
      {"no current time",
       {{"CreatePullPointSubscription", Subscription("", now, address)}},
       "CreatePullPointSubscription times not initialised\n",
       18},
      {"termination time not a date-time",
       {{"CreatePullPointSubscription", Subscription(now, "PT60S", address)}},
       "CreatePullPointSubscription times not valid DateTimes\n",
       18},
      {"no subscription reference",
       {{"CreatePullPointSubscription", Subscription(now, now, "")}},
       "CreatePullPointSubscription SubscriptionReference not initialised\n",
       18},
      {"pull refused", {{"PullMessages", FakeCamera::Fault12("Invalid subscription")}}, "Invalid subscription\n", 19},
      {"pull HTTP error", {{"PullMessages", FakeCamera::HttpError(500, "")}}, "HTTP error 500\n", 19},
      {"renew refused",
       {{"CreatePullPointSubscription", Subscription(now, now, address)},
        {"Renew", FakeCamera::Fault12("Renew not allowed")}},
       "Renew not allowed\n",
       20},
      {"renew times not date-times",
       {{"CreatePullPointSubscription", Subscription(now, now, address)},
        {"Renew", FakeCamera::Soap(reply::Renew(now, "tomorrow"))}},
       "Renew times not valid DateTimes\n",
       21},
      {"renew without times",
       {{"CreatePullPointSubscription", Subscription(now, now, address)},
        {"Renew", FakeCamera::Soap(reply::Renew("", ""))}},
       "Renew times not valid DateTimes\n",
       21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [operation, answer] : c.replies) script().Then(operation, answer);
    ProgramLimits limits;
    // Failures are expected to end the run by themselves; the limit only bounds a run that does
    // not.
    limits.limit = 30s;
    ExpectRun(Run({"--PullMessages"}, limits), c.out, c.code);
  }
}

TEST_F(CamprobeCamera, ThroughSquidWithDigestAuthentication) {
  testing_support::SquidProxy squid;
  testing_support::SquidProxy::Options options;
  // The proxy demands digest credentials, and the password holds a space.
  options.username = "proxyuser";
  options.password = "proxy pass";
  // The proxy lets connections through only to the camera's port.
  options.allowed_ports = {camera_->Port()};
  ASSERT_EQ(squid.Start(options), "");
  const std::vector<std::string> proxy = {
      "--proxytype",     "http",      "--proxyhostname", "127.0.0.1", "--proxyport", std::to_string(squid.Port()),
      "--proxyusername", "proxyuser", "--proxypassword", "proxy pass"};
  auto args = proxy;
  args.push_back("--GetProfiles");
  ExpectRun(Run(args), "Profile_1\nProfile_2\n", 0);
  // The token is still valid after passing through the proxy.
  EXPECT_EQ(CommandRequests().at(0).wsse, testing_support::WsseCheck::kValid);
}

TEST_F(CamprobeCamera, ThroughMicrosocksWithRemoteNames) {
  testing_support::MicrosocksProxy socks;
  ASSERT_EQ(socks.Start("sockuser", "sockpass"), "");
  // "localhost" is resolved by the proxy.
  ExpectRun(Camprobe({"--address", "localhost:" + std::to_string(camera_->Port()), "--username", kUser, "--password",
                      kPassword, "--proxytype", "socks5", "--proxyhostname", "127.0.0.1", "--proxyport",
                      std::to_string(socks.Port()), "--proxyremotedns", "true", "--proxyusername", "sockuser",
                      "--proxypassword", "sockpass", "--GetVideoSources"}),
            "VideoSource_1\n", 0);
}

// The offline ONVIF schema validator (testing/onvif-validator); the build gives its path.
std::string ValidatorPath() { return TAVORIN_ONVIF_VALIDATOR; }

TEST_F(CamprobeCamera, EveryRequestBodyIsValid) {
  ExpectRun(Run({"--GetNetworkInterfaces"}), "eth0\n", 0);
  ExpectRun(Run({"--GetProfiles"}), "Profile_1\nProfile_2\n", 0);
  ExpectRun(Run({"--GetVideoSources"}), "VideoSource_1\n", 0);
  EXPECT_EQ(Run({"--GetVideoSourceConfiguration", "VideoSourceConfig_1"}).exitCode, 0);
  ExpectRun(Run({"--SetNetworkInterfaces", "eth0"}), "", 0);
  ExpectRun(Run({"--SetNetworkInterfaces", "eth0", "--ipv4dhcpenabled", "1"}), "", 0);
  ExpectRun(Run({"--SystemReboot"}), "Rebooting in 30 seconds\n", 0);
  // A 1-second lifetime leads to a Renew 0.9 s after the reply, so one PullMessages run also
  // produces a Renew body to validate.
  script().Then("CreatePullPointSubscription", [&] {
    const auto now = pt::second_clock::universal_time();
    return FakeCamera::Soap(reply::Subscription(camera_->Url(kSubscriptionPath), reply::XsDateTime(now),
                                                reply::XsDateTime(now + pt::seconds(1))));
  }());
  const ProgramRun run = Run({"--PullMessages"}, [&] {
    ProgramLimits limits;
    limits.stopWhen = [&](const std::string&) {
      return script().Count("Renew") >= 1 && script().Count("PullMessages") >= 1;
    };
    return limits;
  }());
  EXPECT_TRUE(run.stopped) << run.out << run.err;

  ASSERT_TRUE(std::filesystem::exists(ValidatorPath())) << "missing " << ValidatorPath();
  std::map<std::string, int> checked;
  for (const auto& request : camera_->Requests()) {
    const std::string operation = testing_support::BodyOperation(request);
    // Post-increment: the first two requests of an operation see 0 and 1 and are checked. The
    // third sees 2, which is greater than 1, and is skipped.
    if (checked[operation]++ > 1) continue;  // two of each kind are enough
    // One file name per operation, removed after each check, so a second request of the same kind
    // reuses it.
    const std::string path = (std::filesystem::temp_directory_path() / ("camprobe-" + operation + ".xml")).string();
    std::ofstream(path) << request.body;
    // The paths are single-quoted for the shell, and standard error is merged so that the
    // validator's complaints appear in the failure message.
    const std::string command = "'" + ValidatorPath() + "' '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string verdict;
    char buffer[4096];
    while (const std::size_t n = fread(buffer, 1, sizeof(buffer), pipe)) verdict.append(buffer, n);
    // pclose returns the validator's exit status; anything other than 0 marks the body as invalid.
    EXPECT_EQ(pclose(pipe), 0) << operation << ": " << verdict << "\n" << request.body;
    std::filesystem::remove(path);
  }
  for (const char* operation :
       {"GetSystemDateAndTime", "GetNetworkInterfaces", "GetProfiles", "GetVideoSources", "GetVideoSourceConfiguration",
        "SetNetworkInterfaces", "SystemReboot", "CreatePullPointSubscription", "PullMessages", "Renew"}) {
    // Every one of the ten operations the program can send must have reached the validator at
    // least once.
    EXPECT_GT(checked[operation], 0) << operation;
  }
}

}  // namespace
