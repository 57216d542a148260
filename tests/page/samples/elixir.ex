# A small module
defmodule Greeter do
  @moduledoc "Greets people"
  def hello(name) when is_binary(name) do
    IO.puts("Hello, " <> name)
    :ok
  end
end

Greeter.hello("world")
x = 1 + 2
