// The pictures of the desktop program, compiled in as Qt resources under
// ":/pictures/".
#pragma once

namespace ui {

// Makes the pictures reachable; call once after the QApplication exists.
void loadPictures();

}  // namespace ui
