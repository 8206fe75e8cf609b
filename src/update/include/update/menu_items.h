// Menu item action of the flash update layer: the utilities menu's flash update.
#pragma once

int image_update_images();
