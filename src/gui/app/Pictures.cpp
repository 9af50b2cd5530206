/*
 * Registers the compiled-in picture resources with Qt.
 */
#include "gui/app/Pictures.h"

#include <QtGlobal>

// Stays outside the namespace because Q_INIT_RESOURCE declares a function that must be global.
static void initPictureResources() { Q_INIT_RESOURCE(pictures); }

namespace ui {

void loadPictures() { initPictureResources(); }

}  // namespace ui
