#pragma once
// Forward FFT of a complex array over KISS FFT, scaled by 1 / length.
//
// The installed KISS FFT is single precision: the samples are converted to
// float around the transform and the results widened back to double.
//
// Thread safety: a configuration is used by one thread at a time.

#include "core/ComplexArray.h"

#include <cstdint>
#include <vector>

struct kiss_fft_state;

// A KISS FFT configuration for one transform length and its conversion
// buffers. Prepared for a length on construction or by ComplexFFT, which
// re-prepares it whenever the input's length differs.
class ComplexFFTConfiguration
{
public:
    explicit ComplexFFTConfiguration(uint32_t length = 0);
    ~ComplexFFTConfiguration();
    ComplexFFTConfiguration(const ComplexFFTConfiguration&) = delete;
    ComplexFFTConfiguration& operator=(const ComplexFFTConfiguration&) = delete;

    // Allocates the configuration for the length; false for 0 or out of memory.
    bool Prepare(uint32_t length);
    uint32_t GetLength() const { return length_; }

private:
    friend bool ComplexFFT(const ComplexArray&, ComplexArray&, ComplexFFTConfiguration&);
    void Release();

    kiss_fft_state* state_ = nullptr;
    uint32_t length_ = 0;
    std::vector<float> input_; // interleaved re, im
    std::vector<float> output_;
};

// out[k] = (1/n) * sum over j of in[j] * exp(-2 pi i j k / n), n = in's count.
// False (and out emptied) for an empty input or when no configuration can be
// made; out may be in.
bool ComplexFFT(const ComplexArray& in, ComplexArray& out, ComplexFFTConfiguration& configuration);
bool ComplexFFT(const ComplexArray& in, ComplexArray& out);
