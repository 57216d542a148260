# Mean of squares
squares <- function(n) {
  x <- 1:n
  if (n > 0) {
    return(mean(x^2))
  }
  NULL
}
print(paste("value:", squares(10)))
