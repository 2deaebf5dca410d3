/*
 * Turns an errno into text: strerror with trailing spaces, dots and line breaks cut, or the full
 * system-error message.
 */
#include "system/platform_error.h"

#include <cstring>

#include "system/messages.h"

std::string PlatformErrorText(int err) {
    std::string text = std::strerror(err);
    while (!text.empty() && std::strchr(" .\t\r\n", text.back()) != nullptr) {
        text.pop_back();
    }
    return text;
}

std::string SystemErrorMessage(int err) {
    return msg::SystemError(err, std::strerror(err));
}
