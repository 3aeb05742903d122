#include <gtest/gtest.h>
TEST(KwHttpRadioSaver, Placeholder) {}
