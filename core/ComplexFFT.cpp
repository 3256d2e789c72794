/*
 * Narrows the samples into the configuration's interleaved float buffer, transforms them into a
 * second buffer and widens the scaled result into the caller's array. The configuration keeps the
 * KISS FFT state and both buffers between calls, so consecutive transforms of equal length reuse
 * them.
 */
#include "core/ComplexFFT.h"

#include <kissfft/kiss_fft.h>

#include <limits>

static_assert(sizeof(kiss_fft_cpx) == 2 * sizeof(float), "single-precision KISS FFT expected");

ComplexFFTConfiguration::ComplexFFTConfiguration(uint32_t length)
{
    if (length > 0)
        Prepare(length);
}

ComplexFFTConfiguration::~ComplexFFTConfiguration()
{
    Release();
}

void ComplexFFTConfiguration::Release()
{
    if (state_ != nullptr)
        kiss_fft_free(state_);
    state_ = nullptr;
    // A zero length beside the null state makes the next Prepare allocate afresh, even after a
    // failed one.
    length_ = 0;
}

bool ComplexFFTConfiguration::Prepare(uint32_t length)
{
    if (length == length_ && state_ != nullptr)
        return true;
    Release();
    // KISS FFT takes the length as an int, so larger counts would turn negative in the cast.
    if (length == 0 || length > uint32_t(std::numeric_limits<int>::max()))
        return false;
    state_ = kiss_fft_alloc(int(length), 0, nullptr, nullptr);
    if (state_ == nullptr)
        return false;
    length_ = length;
    input_.assign(2 * size_t(length), 0.0f);
    output_.assign(2 * size_t(length), 0.0f);
    return true;
}

bool ComplexFFT(const ComplexArray& in, ComplexArray& out, ComplexFFTConfiguration& configuration)
{
    const uint32_t n = in.GetCount();
    if (n == 0 || !configuration.Prepare(n)) {
        out.Clear();
        return false;
    }
    const Complex* samples = in.Data();
    float* input = configuration.input_.data();
    for (uint32_t j = 0; j < n; ++j) {
        input[2 * j] = static_cast<float>(samples[j].re);
        input[2 * j + 1] = static_cast<float>(samples[j].im);
    }
    kiss_fft(configuration.state_, reinterpret_cast<const kiss_fft_cpx*>(input),
             reinterpret_cast<kiss_fft_cpx*>(configuration.output_.data()));

    const float* output = configuration.output_.data();
    // The input was fully copied to floats above, so out may share its storage.
    if (!out.Resize(n))
        return false;
    Complex* result = out.Data();
    // KISS FFT leaves the sum unscaled: four samples of 1 give 4 in bin 0, stored as 1.
    for (uint32_t k = 0; k < n; ++k)
        result[k] = Complex{double(output[2 * k]) / n, double(output[2 * k + 1]) / n};
    return true;
}

bool ComplexFFT(const ComplexArray& in, ComplexArray& out)
{
    ComplexFFTConfiguration configuration;
    return ComplexFFT(in, out, configuration);
}
