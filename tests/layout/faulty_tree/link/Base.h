#pragma once
// Breaks the rule: the core includes the window side.
#include "app/MainForm.h"
