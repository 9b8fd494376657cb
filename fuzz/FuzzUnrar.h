#pragma once

namespace strivela {
class CTKUnrar;
}

namespace strivela::fuzz {

// The RAR reader every input of a run is read with, as the program keeps one for its whole
// session. Making one looks for the system's unrar library, and each failed look maps and
// unmaps the loader's cache four times; per input that was a large share of a run's time.
CTKUnrar& sharedUnrar();

} // namespace strivela::fuzz
