# Builds the program
CC = gcc
CFLAGS := -O2 -Wall

all: prog

prog: main.o util.o
	$(CC) $(CFLAGS) -o $@ $^

ifeq ($(DEBUG),1)
CFLAGS += -g
endif

.PHONY: all clean
