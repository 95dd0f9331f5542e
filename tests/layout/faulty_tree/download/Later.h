#pragma once
// Keeps the rule: a folder before download, and a system header.
#include <cstdint>

#include "tool/Uses.h"
