/*
 * Turns lists of schema tables into the client's element vectors, mapping a missing required field
 * to a code-4 Error whose text names the reply and, for recordings, the element kind. Two ReadList
 * overloads hold the shared logic, one for lists already verified and one that verifies each
 * element as it goes. The public converters only choose the element type, and with it its table
 * map, and the failure text.
 */
#include "client/model/convert.hpp"

#include <cstring>
#include <string>

#include "client/model/records.hpp"
#include "client/model/records_users.hpp"

namespace tavorin::client {
namespace {

// The element reader's outcome as the reply's Error: `invalid` names the element that failed.
template <class Native>
Error ReadList(const TableList<typename TableMap<Native>::Table>& list, std::vector<Native>& out,
               const char* (*invalid)(const char* record)) {
  // Null when every element was read; otherwise the name of the record whose required field was
  // absent.
  const char* missing = ReadTableList<TableMap<Native>>(list, out);
  if (missing == nullptr) return Error();
  // A failed read leaves no partial list behind.
  out.clear();
  return Error(kErrorInvalidBody, invalid(missing));
}

// The same, each element verified just before it is read. A verification failure outranks a missing
// field: the verifier reports it, the Error stays empty.
template <class Native>
Error ReadList(const TableList<typename TableMap<Native>::Table>& list, std::vector<Native>& out,
               const char* (*invalid)(const char* record), BodyListVerifier& verifier) {
  const char* missing = ReadTableList<TableMap<Native>>(list, out, verifier);
  if (missing == nullptr) return Error();
  out.clear();
  // Here an empty Error is not success. If the verifier refused an element, or any element after
  // the missing field fails verification, the caller learns of it from the verifier, so a
  // verification failure outranks the missing field.
  if (missing == kElementRefused || !verifier.VerifyRest(list)) return Error();
  return Error(kErrorInvalidBody, invalid(missing));
}

// Compared by the map's name string: only a failing RecordingTrack gets its own text, and any
// other record is reported as an invalid Recording.
const char* InvalidRecording(const char* record) {
  return std::strcmp(record, TableMap<RecordingTrack>::kName) == 0
             ? "GetRecordingsResponse invalid RecordingTrack(video)"
             : "GetRecordingsResponse invalid Recording";
}

}  // namespace

Error ConvertFiles(const TableList<schema::File>& files, std::vector<File>& out) {
  // The lambda has no captures, so it converts to the function-pointer parameter; the failing
  // record's name is ignored.
  return ReadList(files, out, [](const char*) { return "GetFilesResponse invalid file"; });
}

Error ConvertReceivers(const TableList<schema::Receiver>& receivers, std::vector<Receiver>& out) {
  return ReadList(receivers, out, [](const char*) { return "GetReceiversResponse invalid receiver"; });
}

Error ConvertRecordings(const TableList<schema::Recording>& recordings, std::vector<Recording>& out) {
  return ReadList(recordings, out, &InvalidRecording);
}

Error ConvertRecordings(const TableList<schema::Recording>& recordings, std::vector<Recording>& out,
                        BodyListVerifier& verifier) {
  return ReadList(recordings, out, &InvalidRecording, verifier);
}

Error ConvertGroups(const TableList<schema::Group>& groups, std::vector<Group>& out) {
  return ReadList(groups, out, [](const char*) { return "GetGroupsResponse invalid group"; });
}

Error ConvertONVIFUsers(const TableList<schema::OnvifUser>& users, std::vector<OnvifUser>& out) {
  return ReadList(users, out, [](const char*) { return "GetONVIFUsersResponse invalid user"; });
}

Error ConvertUsers(const TableList<schema::User>& users, std::vector<User>& out) {
  return ReadList(users, out, [](const char*) { return "GetUsersResponse invalid user"; });
}

}  // namespace tavorin::client
