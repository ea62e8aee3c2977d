// The whole of the layer under check is linked in beside this; nothing runs, the link itself is the check.
int main() { return 0; }
