#pragma once
// The codes a tool reports about itself in its identity: the device (radio module) type and the
// sensor type (SubID). Every part that tells tools apart takes them from here.
#include <cstdint>

namespace downsight {

// Device types.
constexpr uint8_t kDeviceZigBee24 = 0x24;
constexpr uint8_t kDeviceXBee915 = 0x25;
constexpr uint8_t kDeviceLoRa900 = 0x29;

// Sensor types (SubID).
constexpr uint32_t kSensorPressure = 1;
constexpr uint32_t kSensorRtd = 2;
constexpr uint32_t kSensorPressureTemperature = 4;
constexpr uint32_t kSensorQuartzPressure = 5;

}  // namespace downsight
