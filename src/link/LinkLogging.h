#pragma once
// The logging category of the link, "downsight.link"; with
// QT_LOGGING_RULES="downsight.link.debug=true" every frame is logged in hex.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLink)
