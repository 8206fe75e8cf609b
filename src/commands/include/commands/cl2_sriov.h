// The "-sriov" switch: its words fill the SR-IOV command record, its action
// runs the command.
#pragma once

int cl2_sriov_params(int count, char** list);
int cl2_sriov();
// "-vfsriov" and "-vpsriov": the VF and virtual-port forms alone.
int cl2_vfsriov_params(int count, char** list);
int cl2_vfsriov();
int cl2_vpsriov_params(int count, char** list);
int cl2_vpsriov();

// The form choice over all words and the physical-function form: 0 when the
// record was filled, else the command's code.
int cl2_validate_args_for_sriov(int count, char** list);
int cl2_validate_args_for_pfsriov(int count, char** list);
// The virtual-function, virtual-port and queue forms.
int cl2_validate_args_for_vfsriov(int count, char** list);
int cl2_validate_args_for_vpsriov(int count, char** list);
int cl2_validate_args_for_vmqsriov(int count, char** list);
