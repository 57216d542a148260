// Prints a count
package demo;

import java.util.List;

public class Counter {
    private static final int LIMIT = 3;

    public static void main(String[] args) {
        for (int i = 0; i < LIMIT; i++) {
            System.out.println("step " + i);
        }
    }
}
