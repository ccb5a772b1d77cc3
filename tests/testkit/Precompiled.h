// Headers nearly every test source parses: GoogleTest and the standard
// library parts the tests use most. With KORVANE_TEST_PCH (CI) each test
// program compiles them once instead of once per source. Local builds leave
// it off, so a test that forgets one of these includes still fails there.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
