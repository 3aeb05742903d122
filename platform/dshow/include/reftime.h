// CRefTime: a REFERENCE_TIME (100-ns units) with millisecond helpers.
#pragma once
#include <windows.h>
#include <strmif.h>

const LONGLONG MILLISECONDS = 1000;           // 10 ^ 3
const LONGLONG NANOSECONDS = 1000000000;      // 10 ^ 9
const LONGLONG UNITS = NANOSECONDS / 100;     // 10 ^ 7

// The factor is 10,000, so 500 ms gives 5,000,000; the product is 64-bit, but lMs must fit in 32
// bits.
#define MILLISECONDS_TO_100NS_UNITS(lMs) Int32x32To64((lMs), (UNITS / MILLISECONDS))

class CRefTime {
public:
    REFERENCE_TIME m_time;

    CRefTime() : m_time(0) {}
    // The argument's type picks the unit: CRefTime(5L) holds 50,000, CRefTime(5LL) holds 5.
    CRefTime(LONG msecs) : m_time(MILLISECONDS_TO_100NS_UNITS(msecs)) {}
    CRefTime(REFERENCE_TIME rt) : m_time(rt) {}

    operator REFERENCE_TIME() const { return m_time; }
    CRefTime& operator=(const CRefTime& rt) = default;
    // Takes units even from a LONG: t = 5L stores 5, while t += 5L adds 50,000.
    CRefTime& operator=(const LONGLONG ll) { m_time = ll; return *this; }
    CRefTime& operator+=(const CRefTime& rt) { m_time += rt.m_time; return *this; }
    CRefTime& operator-=(const CRefTime& rt) { m_time -= rt.m_time; return *this; }

    // Drops the fraction: 19,999 units give 1.
    LONG Millisecs() const { return (LONG)(m_time / (UNITS / MILLISECONDS)); }
    LONGLONG GetUnits() const { return m_time; }
};
