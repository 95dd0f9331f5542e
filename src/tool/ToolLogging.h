#pragma once
// The logging category of the tool subsystem, "downsight.tool"; its debug messages are off unless
// QT_LOGGING_RULES="downsight.tool.debug=true" turns them on.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTool)
