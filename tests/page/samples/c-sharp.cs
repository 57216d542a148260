// Counts to three
using System;

namespace Demo {
    public class Counter {
        public static int Main(string[] args) {
            for (int i = 0; i < 3; i++)
                Console.WriteLine("step " + i);
            return 0;
        }
    }
}
