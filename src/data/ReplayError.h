#pragma once

#include <string>
#include <utility>
#include <variant>

namespace traxelo {

/// Codes of the run time's I/O errors that a load can report.
namespace IoCode {
inline constexpr int FileNotFound = 2;
inline constexpr int InvalidFilename = 3;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int ReadBeyondEnd = 100;
}  // namespace IoCode

/// Why a load failed. `Code` is the run time's I/O error code, or 0 for failures that are not
/// I/O errors (corrupt data, out of memory, a full store). `Message` has no final full stop.
struct ReplayError {
  int Code = 0;
  std::string Message;

  friend bool operator==(const ReplayError&, const ReplayError&) = default;
};

/// The run time's message for an I/O error code ("File not found", "I/O error 13", …).
std::string IoErrorMessage(int code);

/// The I/O error for a code, with its message.
inline ReplayError IoError(int code) { return {code, IoErrorMessage(code)}; }

/// Maps an errno value of a failed open/seek/read to the run time's I/O error code.
int IoCodeFromErrno(int err);

/// A value or the error that prevented it.
template <class T>
class Expected {
 public:
  Expected(T value) : m_v(std::move(value)) {}
  Expected(ReplayError error) : m_v(std::move(error)) {}

  bool has_value() const { return m_v.index() == 0; }
  explicit operator bool() const { return has_value(); }
  T& value() { return std::get<0>(m_v); }
  const T& value() const { return std::get<0>(m_v); }
  const ReplayError& error() const { return std::get<1>(m_v); }

 private:
  std::variant<T, ReplayError> m_v;
};

}  // namespace traxelo
