#pragma once
// The logging category of the calibration subsystem, "downsight.calibration"; its debug messages
// are off unless QT_LOGGING_RULES="downsight.calibration.debug=true" turns them on.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCalibration)
