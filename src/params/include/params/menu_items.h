// Menu item actions of the port parameter layer: the alias and save dialogues.
#pragma once

int conf_change_port_Alias();
int conf_set_MAC_Aliases();
int conf_save_port_configuraton();
