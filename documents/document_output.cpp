/*
 * Gathers a picture's bytes for the sink and formats the numbers written into documents. Write
 * fills the buffer and Flush hands it on, so a sink's error may show only at a later Write or at
 * the last Flush. The first fault sticks: it stops the writing and makes the Qt device report an
 * error, and ThrowIfFailed raises it, so that call belongs after the last Flush.
 */
#include "documents/document_output.h"

#include <cerrno>

#include <new>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace dwg {

namespace {
constexpr std::size_t kGather = 1 << 16;
}

void DocumentOutput::Write(std::string_view bytes) {
  // Counted even after a failure, when the bytes themselves are dropped.
  offset_ += bytes.size();
  if (Failed()) return;
  buffer_.append(bytes);
  if (buffer_.size() >= kGather) Flush();
}

void DocumentOutput::Flush() {
  if (!Failed() && !buffer_.empty()) {
    try {
      sink_.Write(buffer_);
    } catch (const Failure& failure) {
      try {
        writeFailure_ = failure;  // its path is copied: that may need memory too
        fault_ = Fault::Write;
      } catch (const std::bad_alloc&) {
        fault_ = Fault::OutOfMemory;
      }
    } catch (const std::bad_alloc&) {
      fault_ = Fault::OutOfMemory;
    }
  }
  buffer_.clear();
}

qint64 OutputDevice::writeData(const char* data, qint64 size) {
  output_.Write(std::string_view(data, static_cast<std::size_t>(size)));
  return output_.Failed() ? -1 : size;
}

void AppendNumber(std::string& out, double value) {
  // NaN and the infinities are written as 0.
  if (!std::isfinite(value)) value = 0;
  // Millionths as a whole number: a million lines' coordinates, many times
  // faster than printf's decimals.
  const double millionths = std::round(value * 1e6);
  // Below 9e18 the cast to long long cannot overflow.
  if (std::abs(millionths) >= 9e18) {  // past any picture: printf's own digits
    char text[400];  // the widest double in fixed point
    std::snprintf(text, sizeof text, "%.0f", value);
    out += text;
    return;
  }
  long long whole = static_cast<long long>(millionths);
  // A value that rounds to zero, such as -0.0000001, gets no sign and comes out as "0".
  if (whole < 0) {
    out += '-';
    whole = -whole;
  }
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, whole / 1000000).ptr;
  out.append(digits, end);
  // For -1.05, whole is 1050000: "-1" is already out, the fraction 50000 fills in as .050000 and
  // is trimmed to .05.
  long long fraction = whole % 1000000;
  if (fraction != 0) {
    char decimals[7] = {'.', '0', '0', '0', '0', '0', '0'};
    for (int i = 6; i >= 1; --i, fraction /= 10) decimals[i] = static_cast<char>('0' + fraction % 10);
    int length = 7;
    while (decimals[length - 1] == '0') --length;
    out.append(decimals, static_cast<std::size_t>(length));
  }
}

std::string Number(double value) {
  std::string out;
  AppendNumber(out, value);
  return out;
}

void DocumentOutput::ThrowIfFailed(const std::string& pictureName) const {
  switch (fault_) {
    case Fault::None: return;
    case Fault::Write: throw *writeFailure_;
    case Fault::OutOfMemory: throw std::bad_alloc();
    case Fault::Encoding: throw Failure(FailureKind::CannotEncodePicture, pictureName, encodingOutOfMemory_ ? ENOMEM : 0);
  }
}

}  // namespace dwg
