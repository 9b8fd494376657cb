#pragma once

#include <QByteArray>

#include <cstddef>
#include <vector>

namespace strivela {

// The merged picture a PSD or PSB file carries for readers that do not compose layers, read
// on its own: the layers are skipped whatever they hold. Raw and run-length (PackBits) data,
// 1, 8, 16 and 32 bits, bitmap, grey, duotone (as grey), indexed, RGB, CMYK and Lab. Every
// length and size is checked against the file before anything is allocated; a file that does
// not hold what its header promises throws Error (ErrorDecode), a layout this reader does not
// know throws Error (ErrorUnsupported), a size beyond the engine's limits Error (ErrorTooLarge).
class PsdComposite {
public:
    enum class Colour { Grey, Rgb, Cmyk, Lab };
    enum class Sample { U8, U16, F32 };

    struct Picture {
        int width = 0;
        int height = 0;
        Colour colour = Colour::Rgb;
        Sample sample = Sample::U8;
        bool alpha = false;   // the last band is the picture's transparency
        int bands = 0;        // colour bands, plus one with alpha
        // Interleaved, in this machine's byte order. CMYK as ink (0 = none), Lab as the file
        // stores it (L and a, b offset by half the range), 32-bit samples linear light from 0 to 1;
        // bitmap and indexed pictures come out as 8-bit grey and RGB.
        std::vector<unsigned char> pixels;

        int bytesPerSample() const { return sample == Sample::U8 ? 1 : sample == Sample::U16 ? 2 : 4; }
    };

    static Picture read(const QByteArray& file);
};

} // namespace strivela
