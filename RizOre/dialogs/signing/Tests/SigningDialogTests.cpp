// The signing dialog run under a scripted user.
#include <gtest/gtest.h>
