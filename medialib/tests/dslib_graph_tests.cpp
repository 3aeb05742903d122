// Filters manager and graph wrapper (filled in below).
#include <gtest/gtest.h>
