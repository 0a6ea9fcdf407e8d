#pragma once
// Saves the main camera's picture as a PNG file.
#include <string>

class ScreenshotCapture {
public:
    // Writes "Screenshot {n}.png" in the data folder, n = 1, 2, ... the first free name.
    // Returns the path, or an empty string when the capture failed (one error line).
    static std::string Capture();
    // Renders the main camera into a temporary target and writes it to `path`. The
    // camera's target and the active render texture are restored in every case; false
    // (with one error line) reports the failure to the caller.
    static bool Capture(const std::string& path);
};
