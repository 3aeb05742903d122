// Error objects of the AVI writer core. They never leave the core's users: the file
// writer turns them into result codes.
#pragma once
#include <cstdint>

class MyError {
public:
    MyError();
    explicit MyError(const char* fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    MyError(const MyError& other);
    MyError& operator=(const MyError& other);
    virtual ~MyError();

    void setf(const char* fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    const char* gets() const { return m_text; }

protected:
    char m_text[256];
};

class MyMemoryError : public MyError {
public:
    MyMemoryError();
};

// "AVIOutput: <the system's text for the error code>"
class MyWin32Error : public MyError {
public:
    MyWin32Error(const char* fmt, uint32_t err);
    uint32_t error() const { return m_err; }

private:
    uint32_t m_err;
};
