int a;
int ) b;