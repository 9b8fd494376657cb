#pragma once

#include <vips/vips8>

namespace strivela {

// Works a picture's pixels out on the calling thread, a band of rows at a time, top to
// bottom. libvips's own workers can let a decoder's failure pass unseen when many of them
// share a small picture (with 8 threads or more, a page cut in half came out drawn, its
// missing rows left as they were); asked for row by row here, a failing decoder fails the
// call, whatever the number of threads. Every picture that still reads its file goes
// through here; pictures already in memory may use the library's workers.
class PipelinePull {
public:
    // The picture in memory, with its metadata; throws vips::VError when a row cannot be made.
    static vips::VImage intoMemory(const vips::VImage& picture);
};

} // namespace strivela
