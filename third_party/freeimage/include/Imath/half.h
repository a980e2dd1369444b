// The one piece of Imath's half type that FreeImage's TIFF plugin uses: a
// 16-bit IEEE 754 binary16 value set from its bits and read as a float.
// OpenEXR/Imath has no Windows build here, and the conversion is the format's
// own rule, so it is written out rather than built.
#ifndef ORVANE_FREEIMAGE_HALF_H
#define ORVANE_FREEIMAGE_HALF_H

#include <cstdint>
#include <cstring>

class half {
public:
  void setBits(unsigned short bits) { bits_ = bits; }
  unsigned short bits() const { return bits_; }

  operator float() const {
    const uint32_t sign = uint32_t(bits_ & 0x8000u) << 16;
    uint32_t exponent = (bits_ >> 10) & 0x1fu;
    uint32_t mantissa = bits_ & 0x3ffu;
    uint32_t out;
    if (exponent == 0x1fu) { // infinity or NaN, payload kept
      out = sign | 0x7f800000u | (mantissa << 13);
    } else if (exponent != 0) { // normal: rebias 15 -> 127
      out = sign | ((exponent + 112u) << 23) | (mantissa << 13);
    } else if (mantissa == 0) { // signed zero
      out = sign;
    } else { // subnormal: normalise into a float's normal range
      exponent = 113u;
      while ((mantissa & 0x400u) == 0) {
        mantissa <<= 1;
        --exponent;
      }
      out = sign | (exponent << 23) | ((mantissa & 0x3ffu) << 13);
    }
    float f;
    std::memcpy(&f, &out, sizeof f);
    return f;
  }

private:
  unsigned short bits_ = 0;
};

#endif
