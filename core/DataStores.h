#pragma once
// Every kind of store the program has: its class, the two names its record
// carries, and its element. Kinds without a class are records used directly
// through their operation table; DataStoreKinds:: creates them.

#include "core/TypedDataStore.h"

#include <cstdint>

class CoreVariable;
class DataStreamListener;
class DataStreamEvent;
class kglExperimentAnnotation;
class kglRenderableObject;
class kglGradientQuads;
struct kwxSubMenuInfo;

// A callback of a data stream: the function receives the event and the user pointer.
using DataStreamCallbackFunction = void (*)(DataStreamEvent* event, void* userData);
struct DataStreamCallbackData
{
    DataStreamCallbackFunction function;
    void* userData;
};

// A frame-rate point of the pacer (the pacer only ever clears its store).
struct frames_per_second_point_t
{
    int64_t seconds;
    double fraction;
    double framesPerSecond;
};

// A point of a gradient line: colour value and four coordinates.
struct kgl_gradient_point_t
{
    float value, x, y, z, w;
};
static_assert(sizeof(kgl_gradient_point_t) == 20);

// A stop of a colour gradient: position and red, green, blue, alpha.
struct kgl_gradient_color_t
{
    float position, red, green, blue, alpha;
};
static_assert(sizeof(kgl_gradient_color_t) == 20);

// A stop of the two-dimensional plotter's colour scale.
struct GradientColor
{
    float position;
    uint8_t red, green, blue, alpha;
};
static_assert(sizeof(GradientColor) == 8);

// One entry of the video frame-filter chain.
struct video_filter_user_data_t
{
    void* filter;
    void* userData;
};

// A complex sample: only the real part carries samples in sweeps.
struct COMPLEX
{
    double re;
    double im;
};
static_assert(sizeof(COMPLEX) == 16);

#define FSCV_DECLARE_STORE(ClassName, Element, StoreName, ElementName)                             \
    class ClassName : public DataStore<Element>                                                    \
    {                                                                                              \
    public:                                                                                        \
        static constexpr const char* kStoreName = StoreName;                                       \
        static constexpr const char* kElementName = ElementName;                                   \
        ClassName() : DataStore<Element>(kStoreName, kElementName) {}                              \
    };

FSCV_DECLARE_STORE(Uint8_DataStore, uint8_t, "uint8_datastore", "uint8")
FSCV_DECLARE_STORE(Sint8_DataStore, int8_t, "sint8_datastore", "sint8")
FSCV_DECLARE_STORE(Uint16_DataStore, uint16_t, "uint16_datastore", "uint16")
FSCV_DECLARE_STORE(Sint16_DataStore, int16_t, "sint16_datastore", "sint16")
FSCV_DECLARE_STORE(Uint32_DataStore, uint32_t, "uint32_datastore", "uint32")
FSCV_DECLARE_STORE(Sint32_DataStore, int32_t, "sint32_datastore", "sint32")
FSCV_DECLARE_STORE(Float_DataStore, float, "float_datastore", "float")
FSCV_DECLARE_STORE(Double_DataStore, double, "double_datastore", "double")
FSCV_DECLARE_STORE(Size_t_DataStore, size_t, "size_t_datastore", "size_t")

// The ordered variables of a layout or parameter set (the class CoreVariableArray
// builds on this store).
FSCV_DECLARE_STORE(CoreVariablePtrDataStore, CoreVariable*, "CoreVariableArray_base",
                   "CoreVariablePtr")
FSCV_DECLARE_STORE(DataStreamListenerDataStore, DataStreamListener*,
                   "DataStreamListenerDataStore_base", "DataStreamListenerPointer")
FSCV_DECLARE_STORE(DataStreamCallbackArray, DataStreamCallbackData, "DataStreamCallbackDataStore",
                   "DataStreamCallbackData")
FSCV_DECLARE_STORE(FPSPointDataStore, frames_per_second_point_t, "FPSPointDataStore_base",
                   "frames_per_second_point_t")
FSCV_DECLARE_STORE(kglExperimentAnnotationDataStore, kglExperimentAnnotation*,
                   "kglExperimentAnnotationDataStore_base", "kglExperimentAnnotationPtr")
FSCV_DECLARE_STORE(kglRenderableObjectDatastore, kglRenderableObject*,
                   "kglRenderableObjectDatastore_base", "kglRenderableObjectPtr")
FSCV_DECLARE_STORE(kglGradientPointDataStore, kgl_gradient_point_t,
                   "kglGradientPointDataStore_base", "kgl_gradient_point_t")
FSCV_DECLARE_STORE(kglGradientColorDataStore, kgl_gradient_color_t,
                   "kglGradientColorDataStore_base", "kgl_gradient_color_t")
FSCV_DECLARE_STORE(kglGradientQuadsPtrDataStore, kglGradientQuads*,
                   "kglGradientQuadsPtrDataStore_base", "kglGradientQuadsPtr")
FSCV_DECLARE_STORE(wxPointComplexDataStore, void*, "wxPointComplexDataStore_base",
                   "wxPointComplexPtr")
FSCV_DECLARE_STORE(kwxSubMenuInfoDataStore, kwxSubMenuInfo*, "kwxSubMenuInfoDataStore_base",
                   "kwxSubMenuInfoPtr")
FSCV_DECLARE_STORE(VideoFilterUserDataStore, video_filter_user_data_t,
                   "VideoFilterUserDataStore_base", "video_filter_user_data_t")

#undef FSCV_DECLARE_STORE

// Records used directly, without a wrapper class.
namespace DataStoreKinds {
inline DataStore_base* NewComplexDataStore()
{
    return DataStore_New("ComplexDataStore", "COMPLEX", sizeof(COMPLEX));
}
inline DataStore_base* NewGradientColorArray()
{
    return DataStore_New("GradientColorArray", "GradientColor", sizeof(GradientColor));
}
inline DataStore_base* NewByteBuffer()
{
    return DataStore_New("ByteBuffer", "uint8", 1);
}
// The packet queue of the device link; the packet type is the link's.
inline DataStore_base* NewVornPacketQueue(uint32_t packetSize)
{
    return DataStore_New("VornPacketQueue", "VornPacket", packetSize);
}
} // namespace DataStoreKinds
