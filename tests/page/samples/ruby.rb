# Greets people
class Greeter
  def initialize(name)
    @name = name
  end

  def greet
    puts "Hello, #{@name}" if @name
    return 42
  end
end

Greeter.new('world').greet
