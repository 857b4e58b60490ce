#pragma once
// Every failure the user may see is an ERomwrightError whose what() is the
// exact text to show; the window and the command line add nothing but the
// report's own punctuation.
#include <stdexcept>
#include <string>

namespace romwright {

class ERomwrightError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A settings file that could not be written ("Unable to write to <path>").
class EIniFileException : public ERomwrightError {
public:
    using ERomwrightError::ERomwrightError;
};

} // namespace romwright
