/*
 * Builds error texts in a fixed array inside the error object, so copying an error is one memcpy
 * and longer text is cut to 255 characters plus the terminator.
 */
#include "AviErrors.h"
#include "AviFileIo.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

MyError::MyError() { m_text[0] = 0; }

MyError::MyError(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(m_text, sizeof m_text, fmt, ap);
    va_end(ap);
}

MyError::MyError(const MyError& other) { memcpy(m_text, other.m_text, sizeof m_text); }

MyError& MyError::operator=(const MyError& other)
{
    memcpy(m_text, other.m_text, sizeof m_text);
    return *this;
}

MyError::~MyError() = default;

void MyError::setf(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(m_text, sizeof m_text, fmt, ap);
    va_end(ap);
}

MyMemoryError::MyMemoryError() { setf("Out of memory"); }

// Formats in two passes: fmt takes the program name and has to leave a %s behind, which the second
// pass fills with the system's text.
MyWin32Error::MyWin32Error(const char* fmt, uint32_t err) : m_err(err)
{
    char pattern[256];
    snprintf(pattern, sizeof pattern, fmt, "AVIOutput");   // "%s: %%s" -> "AVIOutput: %s"
    char sys[129];
    AviSystemErrorText(err, sys, sizeof sys);
    snprintf(m_text, sizeof m_text, pattern, sys);
}
