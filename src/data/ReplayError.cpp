/*
 * Turns the errno of a failed file call into a load error's code, and such a code into its
 * message.
 */
#include "data/ReplayError.h"

#include <cerrno>

namespace traxelo {

std::string IoErrorMessage(int code) {
  switch (code) {
    case IoCode::FileNotFound:
      return "File not found";
    case IoCode::InvalidFilename:
      return "Invalid filename";
    case IoCode::TooManyOpenFiles:
      return "Too many open files";
    case IoCode::AccessDenied:
      return "File access denied";
    case IoCode::ReadBeyondEnd:
      return "Read beyond end of file";
    default:
      // A code without its own text shows its number, so 7 gives "I/O error 7".
      return "I/O error " + std::to_string(code);
  }
}

int IoCodeFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return IoCode::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EILSEQ:
      return IoCode::InvalidFilename;
    case EMFILE:
    case ENFILE:
      return IoCode::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    // A folder gets the same code here as `OpenReplayFile` gives it, so both paths report one
    // message.
    case EISDIR:
    case EROFS:
      return IoCode::AccessDenied;
    default:
      return err;
  }
}

}  // namespace traxelo
