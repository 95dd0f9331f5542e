#pragma once
// The logging category of the download subsystem, "downsight.download"; its debug messages are off
// unless QT_LOGGING_RULES="downsight.download.debug=true" turns them on.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDownload)
