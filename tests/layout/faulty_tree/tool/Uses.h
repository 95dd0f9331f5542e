#pragma once
// Breaks the rule with download, which comes after tool; keeps it with link.
#include "download/Later.h"
#include "link/Base.h"
