#pragma once
// Decodes a JPEG picture with libjpeg. A picture that libjpeg reports as damaged in any way
// (errors and warnings alike) gives a null image.
#include <QByteArray>
#include <QImage>

namespace downsight {

QImage DecodeJpeg(const QByteArray& data);

}  // namespace downsight
