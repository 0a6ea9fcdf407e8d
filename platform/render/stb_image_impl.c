/* The image decoder's code, for the browser build: the desktop links the system's stb
   library, which has no WebAssembly build. */
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
