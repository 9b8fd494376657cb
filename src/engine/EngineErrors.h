#pragma once

namespace strivela {

// The image engine's own error numbers, in one place for every part of it.
struct EngineErrors {
    static constexpr int NoPicture = 1001;     // an operation needs a picture and there is none
    static constexpr int Unsupported = 1002;   // not a page format the engine reads
    static constexpr int TooLarge = 1003;      // declared size beyond the engine's limits
    static constexpr int Decode = 1004;        // the decoder failed (damaged data)
    static constexpr int Encode = 1005;        // the encoder failed, or its file could not be written
    static constexpr int Argument = 1006;      // a size or value outside what the operation takes
    static constexpr int CutShort = 1007;      // the data ends before the picture its header declares
    // A picture streamed strictly met a decoder's warning that does not make it damaged: it
    // may be read again streamed as usual.
    static constexpr int StrictOnly = 1008;
};

} // namespace strivela
