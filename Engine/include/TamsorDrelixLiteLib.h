/*
 * TamsorDrelixLiteLib: the Drelix trail compositing engine.
 *
 * Plain C interface. Every call returns 0 on success and -1 when it is
 * refused; errno then says why: ENOMEM when the memory the frames need cannot
 * be had, EBUSY when another engine call is still running (a callback called
 * back into the engine), EINVAL for anything else. The engine keeps one state
 * per process: calls from other threads must not overlap, and a call made from
 * inside a callback is refused and changes nothing.
 */
#ifndef TAMSOR_DRELIX_LITE_LIB_H
#define TAMSOR_DRELIX_LITE_LIB_H

#if defined(DRELIX_BUILDING_ENGINE)
#define DRELIX_ENGINE_API __attribute__((visibility("default")))
#else
#define DRELIX_ENGINE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Fetches the source layer at current time + frameOffset time steps. Returns
 * -1 when there is no frame (nothing to release); any other result means the
 * outputs are set and releaseSourceFrame must be called with *frameHandle.
 * *pixels may be null: the layer has no pixels at that time. */
typedef int (*GetSourceFrameFunc)(void* userData, int frameOffset, int* width, int* height,
                                  int* rowBytes, void** pixels, void** frameHandle);

/* Gives back a frame obtained from GetSourceFrameFunc. */
typedef int (*ReleaseSourceFrameFunc)(void* userData, void* frameHandle);

/* Reads the effect parameters that apply at current time + frameOffset steps.
 * All four outputs are written in every case (0 where a read failed). */
typedef int (*GetFrameParametersFunc)(void* userData, int frameOffset, float* intensity,
                                      float* zoomIntensity, float* centerXFixed,
                                      float* centerYFixed);

/* Creates the frame store. */
DRELIX_ENGINE_API int Filter_InitPlugin(int reserved);

/* Derives the trail values from the parameters and sizes the frame store for
 * frames of width x height. rowBytes is not used. The centre is in 16.16 fixed
 * point carried in floats. */
DRELIX_ENGINE_API int Filter_SetParameters(int width, int height, int rowBytes, float intensity,
                                           float zoomIntensity, float centerXFixed,
                                           float centerYFixed);

/* Composites one frame. Pixels are 4 bytes each: alpha, red, green, blue;
 * row r of a frame starts at pixels + trunc(r * rowBytes / 4) * 4. */
DRELIX_ENGINE_API int Filter_ProcessFrame(const void* inPixels, void* outPixels, int inRowBytes,
                                          int outRowBytes, int width, int height,
                                          GetSourceFrameFunc getSourceFrame,
                                          ReleaseSourceFrameFunc releaseSourceFrame,
                                          GetFrameParametersFunc getFrameParameters,
                                          void* userData, int currentFrame, int frameCount);

/* Deletes the frame store. */
DRELIX_ENGINE_API int Filter_FinalizePlugin(void);

#ifdef __cplusplus
}
#endif

#endif
