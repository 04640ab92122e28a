// lockscope
