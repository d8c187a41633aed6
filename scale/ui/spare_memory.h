// Memory kept after a job. The platform keeps the block of the last large
// picture it released for the next one of about its size, which spares
// mapping and clearing it when one result follows another. While the window
// sits idle that block only holds memory, so a few seconds after the last
// command it goes back to the system, with the heap's free pages.
#pragma once

namespace scale::ui {

// Starts (or restarts) the wait after a command.
void GiveBackSpareMemorySoon();

}  // namespace scale::ui
