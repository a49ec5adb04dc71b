// The exception family the whole system raises and catches. A message is
// UTF-8 text and is what the operator sees.
#pragma once
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// A text that does not convert to the wanted number, date or Boolean.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A Variant used as a kind it cannot become (an array as a number, ...).
class EVariantError : public Exception {
public:
    using Exception::Exception;
};

// A file that cannot be read or written.
class EFileError : public Exception {
public:
    using Exception::Exception;
};

// An index outside a list or an array.
class EListError : public Exception {
public:
    using Exception::Exception;
};
