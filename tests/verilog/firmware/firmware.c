/* A firmware image as a RISC-V build makes one: code, read-only data and
   initialised data, linked at 0x80000000. */
static const unsigned char table[4096] = {1, 2, 3, 4, [4095] = 0xAB};
int counter = 0x12345678;
const char banner[] = "Romwright ROM check";
void _start(void)
{
    volatile unsigned *out = (unsigned *)0x10000000;
    unsigned sum = 0;
    for (unsigned i = 0; i < sizeof table; ++i) sum += table[i] * (i + 1);
    for (const char *p = banner; *p; ++p) sum ^= (unsigned)*p << (sum & 7);
    *out = sum + counter;
    for (;;) {}
}
