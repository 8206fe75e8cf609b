// Menu item action of the flash update layer: the utilities menu's flash update.
#pragma once

int image_update_images();

// Registers this layer's menu item actions with the framework.
void update_menu_register();
